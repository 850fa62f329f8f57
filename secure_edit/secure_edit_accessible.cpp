#include "secure_edit/secure_edit_accessible.h"

// After windows.h, which it needs.
#include <oleacc.h>

#include <cstdint>
#include <new>

#include "secure_edit/secure_edit_record.h"
#include "win32/system_libraries.h"

namespace {

// Spelt out, so that no GUID library is linked.
constexpr GUID UnknownInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID DispatchInterface = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID AccessibleInterface = {
    0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

constexpr LONG ProtectedFocusable = STATE_SYSTEM_PROTECTED | STATE_SYSTEM_FOCUSABLE;

using LresultFromObjectFunction = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
using AccessibleObjectFromWindowFunction = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
using SysAllocStringFunction = BSTR(WINAPI*)(const OLECHAR*);
using CoInitializeFunction = HRESULT(WINAPI*)(LPVOID);
using CoUninitializeFunction = void(WINAPI*)();

// In the order of the names below.
struct AccessibilityFunctions {
    LresultFromObjectFunction lresultFromObject;
    AccessibleObjectFromWindowFunction accessibleObjectFromWindow;
    SysAllocStringFunction sysAllocString;
    CoInitializeFunction coInitialize;
    CoUninitializeFunction coUninitialize;
};

constexpr struct {
    const char* library;
    const char* name;
} FunctionNames[] = {
    {"oleacc.dll", "LresultFromObject"}, {"oleacc.dll", "AccessibleObjectFromWindow"},
    {"oleaut32.dll", "SysAllocString"},  {"ole32.dll", "CoInitialize"},
    {"ole32.dll", "CoUninitialize"},
};
constexpr int FunctionCount = sizeof FunctionNames / sizeof FunctionNames[0];
static_assert(sizeof(AccessibilityFunctions) == FunctionCount * sizeof(FARPROC),
              "one entry for each name");

// Looked up once, on the field's thread; null unless every one is there.
const AccessibilityFunctions* Functions() {
    static union {
        FARPROC found[FunctionCount];
        AccessibilityFunctions functions;
    } table = {};
    static int missing = -1;
    if (missing < 0) {
        missing = 0;
        for (int i = 0; i < FunctionCount; ++i) {
            HMODULE module = LoadSystemLibrary(FunctionNames[i].library);
            table.found[i] =
                module != nullptr ? GetProcAddress(module, FunctionNames[i].name) : nullptr;
            if (table.found[i] == nullptr) missing = 1;
        }
    }
    return missing == 0 ? &table.functions : nullptr;
}

// Word by word: the runtime's memcmp would be one more import.
bool SameInterface(REFIID id, const GUID& known) {
    const auto* a = reinterpret_cast<const uint32_t*>(&id);
    const auto* b = reinterpret_cast<const uint32_t*>(&known);
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

void SetNumber(VARIANT* result, LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
}

// The client object of one field. It holds the window only: a client may keep it after the
// field is gone, when every answer about the window simply fails.
class FieldAccessible final : public IAccessible {
   public:
    explicit FieldAccessible(HWND window) : window_(window) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!SameInterface(id, UnknownInterface) && !SameInterface(id, DispatchInterface) &&
            !SameInterface(id, AccessibleInterface)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IAccessible*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // No type information: clients use the IAccessible methods themselves.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return Functions()->accessibleObjectFromWindow(window_, OBJID_WINDOW, DispatchInterface,
                                                       reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT, IDispatch** child) override {
        *child = nullptr;
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
    // Protected: never any of the text, nor its length.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT, BSTR* value) override {
        *value = nullptr;
        return E_ACCESSDENIED;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR* text) override {
        *text = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        SetNumber(role, ROLE_SYSTEM_TEXT);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (!IsSelf(child)) return E_INVALIDARG;
        SetNumber(state, GetFocus() == window_ ? ProtectedFocusable | STATE_SYSTEM_FOCUSED
                                               : ProtectedFocusable);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR* help) override {
        *help = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, LONG*) override {
        *file = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR* shortcut) override {
        *shortcut = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        focus->vt = VT_EMPTY;
        if (GetFocus() != window_) return S_FALSE;
        SetNumber(focus, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        selection->vt = VT_EMPTY;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT, BSTR* action) override {
        *action = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG, VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        RECT rect = {};
        if (!IsSelf(child) || !GetWindowRect(window_, &rect)) return E_INVALIDARG;
        *left = rect.left;
        *top = rect.top;
        *width = rect.right - rect.left;
        *height = rect.bottom - rect.top;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG, VARIANT, VARIANT* end) override {
        end->vt = VT_EMPTY;
        return DISP_E_MEMBERNOTFOUND;
    }
    // Asked only about points within the window, which the field fills.
    HRESULT STDMETHODCALLTYPE accHitTest(LONG, LONG, VARIANT* hit) override {
        SetNumber(hit, CHILDID_SELF);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

   private:
    HWND window_;
    ULONG references_ = 1;
};

// The label before the field in the dialog's order, its mnemonic's ampersand dropped ("&&"
// stands for one ampersand).
HRESULT FieldAccessible::get_accName(VARIANT child, BSTR* name) {
    *name = nullptr;
    if (!IsSelf(child)) return E_INVALIDARG;
    char label[128] = {};
    GetWindowTextA(GetWindow(window_, GW_HWNDPREV), label, sizeof label);
    wchar_t text[128] = {};
    int kept = 0;
    for (int i = 0; label[i] != '\0'; ++i) {
        if (label[i] == '&') ++i;
        if (label[i] == '\0') break;
        label[kept++] = label[i];
    }
    label[kept] = '\0';
    MultiByteToWideChar(CP_ACP, 0, label, -1, text, 128);
    *name = Functions()->sysAllocString(text);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

LRESULT AnswerAccessibleObject(SecureEdit* edit, WPARAM wParam, LPARAM lParam) {
    if (static_cast<LONG>(lParam) != OBJID_CLIENT) return 0;
    const AccessibilityFunctions* functions = Functions();
    if (functions == nullptr) return 0;
    // The object is handed to the client through COM, which this thread must have started.
    if (!edit->comStarted) {
        if (FAILED(functions->coInitialize(nullptr))) return 0;
        edit->comStarted = 1;
    }
    FieldAccessible* object = new (std::nothrow) FieldAccessible(edit->window);
    if (object == nullptr) return 0;
    const LRESULT result = functions->lresultFromObject(AccessibleInterface, wParam, object);
    object->Release();  // the client's reference, if any, keeps it
    return result > 0 ? result : 0;
}

void EndAccessibleObject(SecureEdit* edit) {
    if (!edit->comStarted) return;
    edit->comStarted = 0;
    Functions()->coUninitialize();
}
