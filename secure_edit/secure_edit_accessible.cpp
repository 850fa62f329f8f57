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

// The object's own view of the VARIANT a client names a child with: the same 16 bytes, read
// where they lie. (VARIANT itself is 8-byte aligned, which the 4-byte aligned stack makes the
// compiler copy in every method that takes one.)
struct Child {
    VARTYPE vt;
    WORD reserved[3];
    LONG lVal;
    LONG rest;
};
static_assert(sizeof(Child) == sizeof(VARIANT), "a VARIANT's size on the stack");

bool IsSelf(Child child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

void SetNumber(VARIANT* result, LONG value) {
    result->vt = VT_I4;
    result->lVal = value;
}

// The client object of one field, laid out as COM lays out an IAccessible: the table of its
// methods first. It holds the window only: a client may keep it after the field is gone, when
// every answer about the window simply fails. The methods are listed in the interface's order;
// those that answer alike share one function of the same arguments.
struct FieldMethodTable;

struct FieldAccessible {
    const FieldMethodTable* methods;
    HWND window;
    ULONG references;
};

ULONG WINAPI AddRef(FieldAccessible* self) { return ++self->references; }

ULONG WINAPI Release(FieldAccessible* self) {
    const ULONG left = --self->references;
    if (left == 0) delete self;
    return left;
}

HRESULT WINAPI QueryInterface(FieldAccessible* self, REFIID id, void** object) {
    *object = nullptr;
    if (!SameInterface(id, UnknownInterface) && !SameInterface(id, DispatchInterface) &&
        !SameInterface(id, AccessibleInterface)) {
        return E_NOINTERFACE;
    }
    *object = self;
    AddRef(self);
    return S_OK;
}

// GetTypeInfoCount (no type information: clients call the methods themselves) and
// get_accChildCount.
HRESULT WINAPI NoneCounted(FieldAccessible*, LONG* count) {
    *count = 0;
    return S_OK;
}

HRESULT WINAPI GetTypeInfo(FieldAccessible*, UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT WINAPI GetIDsOfNames(FieldAccessible*, REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT WINAPI Invoke(FieldAccessible*, DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                      EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

HRESULT WINAPI GetParent(FieldAccessible* self, IDispatch** parent) {
    return Functions()->accessibleObjectFromWindow(self->window, OBJID_WINDOW, DispatchInterface,
                                                   reinterpret_cast<void**>(parent));
}

// get_accChild (no children), get_accValue (protected: never any of the text, nor its
// length), get_accDescription, get_accHelp, get_accKeyboardShortcut, get_accDefaultAction.
HRESULT WINAPI NothingFor(FieldAccessible*, Child, void** result) {
    *result = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

// The label before the field in the dialog's order, its mnemonic's ampersand dropped ("&&"
// stands for one ampersand).
HRESULT WINAPI GetName(FieldAccessible* self, Child child, BSTR* name) {
    *name = nullptr;
    if (!IsSelf(child)) return E_INVALIDARG;
    char label[128] = {};
    GetWindowTextA(GetWindow(self->window, GW_HWNDPREV), label, sizeof label);
    int kept = 0;
    for (int i = 0; label[i] != '\0'; ++i) {
        if (label[i] == '&') ++i;
        if (label[i] == '\0') break;
        label[kept++] = label[i];
    }
    label[kept] = '\0';
    wchar_t text[128] = {};
    MultiByteToWideChar(CP_ACP, 0, label, -1, text, 128);
    *name = Functions()->sysAllocString(text);
    return *name != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI GetRole(FieldAccessible*, Child child, VARIANT* role) {
    if (!IsSelf(child)) return E_INVALIDARG;
    SetNumber(role, ROLE_SYSTEM_TEXT);
    return S_OK;
}

HRESULT WINAPI GetState(FieldAccessible* self, Child child, VARIANT* state) {
    if (!IsSelf(child)) return E_INVALIDARG;
    SetNumber(state, GetFocus() == self->window ? ProtectedFocusable | STATE_SYSTEM_FOCUSED
                                                : ProtectedFocusable);
    return S_OK;
}

HRESULT WINAPI GetHelpTopic(FieldAccessible*, BSTR* file, Child, LONG*) {
    *file = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT WINAPI GetFocusOf(FieldAccessible* self, VARIANT* focus) {
    focus->vt = VT_EMPTY;
    if (GetFocus() != self->window) return S_FALSE;
    SetNumber(focus, CHILDID_SELF);
    return S_OK;
}

HRESULT WINAPI GetSelection(FieldAccessible*, VARIANT* selection) {
    selection->vt = VT_EMPTY;
    return S_FALSE;
}

HRESULT WINAPI Select(FieldAccessible*, LONG, Child) { return DISP_E_MEMBERNOTFOUND; }

HRESULT WINAPI Locate(FieldAccessible* self, LONG* left, LONG* top, LONG* width, LONG* height,
                      Child child) {
    RECT rect = {};
    if (!IsSelf(child) || !GetWindowRect(self->window, &rect)) return E_INVALIDARG;
    *left = rect.left;
    *top = rect.top;
    *width = rect.right - rect.left;
    *height = rect.bottom - rect.top;
    return S_OK;
}

HRESULT WINAPI Navigate(FieldAccessible*, LONG, Child, VARIANT* end) {
    end->vt = VT_EMPTY;
    return DISP_E_MEMBERNOTFOUND;
}

// Asked only about points within the window, which the field fills.
HRESULT WINAPI HitTest(FieldAccessible*, LONG, LONG, VARIANT* hit) {
    SetNumber(hit, CHILDID_SELF);
    return S_OK;
}

HRESULT WINAPI DoDefaultAction(FieldAccessible*, Child) { return DISP_E_MEMBERNOTFOUND; }

// put_accName and put_accValue.
HRESULT WINAPI Put(FieldAccessible*, Child, BSTR) { return E_NOTIMPL; }

// IUnknown, IDispatch, then IAccessible, in their order: 28 methods.
struct FieldMethodTable {
    decltype(&QueryInterface) queryInterface;
    decltype(&AddRef) addRef;
    decltype(&Release) release;
    decltype(&NoneCounted) getTypeInfoCount;
    decltype(&GetTypeInfo) getTypeInfo;
    decltype(&GetIDsOfNames) getIDsOfNames;
    decltype(&Invoke) invoke;
    decltype(&GetParent) getParent;
    decltype(&NoneCounted) getChildCount;
    decltype(&NothingFor) getChild;
    decltype(&GetName) getName;
    decltype(&NothingFor) getValue;
    decltype(&NothingFor) getDescription;
    decltype(&GetRole) getRole;
    decltype(&GetState) getState;
    decltype(&NothingFor) getHelp;
    decltype(&GetHelpTopic) getHelpTopic;
    decltype(&NothingFor) getKeyboardShortcut;
    decltype(&GetFocusOf) getFocus;
    decltype(&GetSelection) getSelection;
    decltype(&NothingFor) getDefaultAction;
    decltype(&Select) select;
    decltype(&Locate) location;
    decltype(&Navigate) navigate;
    decltype(&HitTest) hitTest;
    decltype(&DoDefaultAction) doDefaultAction;
    decltype(&Put) putName;
    decltype(&Put) putValue;
};
static_assert(sizeof(FieldMethodTable) == 28 * sizeof(void*), "IAccessible has 28 methods");

constexpr FieldMethodTable FieldMethods = {
    QueryInterface, AddRef,          Release,     NoneCounted, GetTypeInfo,  GetIDsOfNames,
    Invoke,         GetParent,       NoneCounted, NothingFor,  GetName,      NothingFor,
    NothingFor,     GetRole,         GetState,    NothingFor,  GetHelpTopic, NothingFor,
    GetFocusOf,     GetSelection,    NothingFor,  Select,      Locate,       Navigate,
    HitTest,        DoDefaultAction, Put,         Put,
};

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
    FieldAccessible* object = new (std::nothrow) FieldAccessible{&FieldMethods, edit->window, 1};
    if (object == nullptr) return 0;
    const LRESULT result = functions->lresultFromObject(AccessibleInterface, wParam,
                                                        reinterpret_cast<IUnknown*>(object));
    Release(object);  // the client's reference, if any, keeps it
    return result > 0 ? result : 0;
}

void EndAccessibleObject(SecureEdit* edit) {
    if (!edit->comStarted) return;
    edit->comStarted = 0;
    Functions()->coUninitialize();
}
