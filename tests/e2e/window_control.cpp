#include "tests/e2e/window_control.h"

#include <commctrl.h>
#include <richedit.h>

#include "dialog/icon_label_record.h"
#include "tests/win/support/gui_support.h"

namespace {

// Memory in another process, for messages whose parameters point at a record the receiving
// control fills in: the system copies such records only for its own standard messages.
class RemoteBuffer {
   public:
    RemoteBuffer(HANDLE process, SIZE_T size)
        : process_(process),
          address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (address_ != nullptr) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    char* address() const { return static_cast<char*>(address_); }
    bool Write(SIZE_T offset, const void* data, SIZE_T size) const {
        return WriteProcessMemory(process_, address() + offset, data, size, nullptr) != FALSE;
    }
    bool Read(SIZE_T offset, void* data, SIZE_T size) const {
        return ReadProcessMemory(process_, address() + offset, data, size, nullptr) != FALSE;
    }

   private:
    HANDLE process_;
    void* address_;
};

constexpr SIZE_T TreeTextSize = 260;
constexpr SIZE_T LineTextSize = 256;

std::string TreeItemText(HANDLE process, HWND tree, HTREEITEM item) {
    RemoteBuffer remote(process, sizeof(TVITEMA) + TreeTextSize);
    if (remote.address() == nullptr) return {};
    TVITEMA request = {};
    request.mask = TVIF_TEXT | TVIF_HANDLE;
    request.hItem = item;
    request.pszText = remote.address() + sizeof(TVITEMA);
    request.cchTextMax = static_cast<int>(TreeTextSize);
    const char empty = '\0';
    if (!remote.Write(0, &request, sizeof request) || !remote.Write(sizeof(TVITEMA), &empty, 1)) {
        return {};
    }
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote.address()));
    char text[TreeTextSize] = {};
    remote.Read(sizeof(TVITEMA), text, sizeof text - 1);
    return text;
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, WPARAM relation) {
    return reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

bool NameMatches(const std::string& text, const std::string& name) {
    if (lstrcmpiA(text.c_str(), name.c_str()) == 0) return true;
    // Drives are shown with a label: "System (C:)".
    const std::string drive = "(" + name + ")";
    return name.size() == 2 && name[1] == ':' && text.size() >= drive.size() &&
           lstrcmpiA(text.substr(text.size() - drive.size()).c_str(), drive.c_str()) == 0;
}

HTREEITEM FindChild(HANDLE process, HWND tree, HTREEITEM parent, const std::string& name) {
    for (HTREEITEM child = NextItem(tree, parent, TVGN_CHILD); child != nullptr;
         child = NextItem(tree, child, TVGN_NEXT)) {
        if (NameMatches(TreeItemText(process, tree, child), name)) return child;
    }
    return nullptr;
}

}  // namespace

// GetWindowText does not ask a window of another process for its text; WM_GETTEXT does.
std::string TextOf(HWND window) {
    char text[1024] = {};
    SendMessageA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

void SetTextOf(HWND window, const std::string& text) {
    SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string ControlText(HWND dialog, int id) { return TextOf(GetDlgItem(dialog, id)); }

void SetControlText(HWND dialog, int id, const std::string& text) {
    SetDlgItemTextA(dialog, id, text.c_str());
}

void PressButton(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

void TypeUnits(HWND control, const std::u16string& units) {
    for (char16_t unit : units) SendMessageW(control, WM_CHAR, unit, 1);
}

void TypeBytes(HWND control, const std::string& bytes) {
    for (char b : bytes) SendMessageA(control, WM_CHAR, static_cast<uint8_t>(b), 1);
}

std::string MessageBoxText(HWND box) {
    // The message is the one static control with text; the icon's static has none.
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiA(ClassName(child).c_str(), "Static") == 0 && !TextOf(child).empty()) {
            text = TextOf(child);
        }
    }
    return text;
}

std::string IconLabelText(HANDLE process, HWND label) {
    const auto record = reinterpret_cast<const IconLabel*>(GetWindowLongPtrA(label, GWLP_USERDATA));
    if (record == nullptr) return {};
    char text[IconLabelTextSize] = {};
    if (!ReadProcessMemory(process, record->text, text, sizeof text - 1, nullptr)) return {};
    return text;
}

std::string UnderlyingFieldText(HANDLE process, HWND field) {
    std::string found;
    const LRESULT length = SendMessageA(field, WM_GETTEXTLENGTH, 0, 0);
    if (length != 0) found += "WM_GETTEXTLENGTH " + std::to_string(length) + "; ";

    char line[LineTextSize] = {};
    *reinterpret_cast<WORD*>(line) = sizeof line - 1;
    const LRESULT copied = SendMessageA(field, EM_GETLINE, 0, reinterpret_cast<LPARAM>(line));
    std::string lineText(line, static_cast<std::size_t>(copied));
    // A rich edit ends its last line with a paragraph mark, even when it is empty.
    if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
    if (!lineText.empty()) found += "EM_GETLINE '" + lineText + "'; ";

    if (ClassName(field) == "RichEdit20A") {
        RemoteBuffer remote(process, sizeof(TEXTRANGEA) + LineTextSize);
        if (remote.address() == nullptr) return found + "no memory in the process; ";
        TEXTRANGEA range = {{0, -1}, remote.address() + sizeof(TEXTRANGEA)};
        char zeros[LineTextSize] = {};
        remote.Write(0, &range, sizeof range);
        remote.Write(sizeof range, zeros, sizeof zeros);
        const LRESULT ranged =
            SendMessageA(field, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(remote.address()));
        char rangeText[LineTextSize] = {};
        remote.Read(sizeof range, rangeText, sizeof rangeText - 1);
        if (ranged != 0) found += std::string("EM_GETTEXTRANGE '") + rangeText + "'; ";
    }
    return found;
}

POINT CaretIn(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ||
        info.hwndCaret != window) {
        return {-1, -1};
    }
    return {info.rcCaret.left, info.rcCaret.top};
}

HWND FocusOfThreadOf(HWND window) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

HWND SaveDialogNameField(HWND dialog) {
    // The explorer-style dialog has a combo box (cmb13) whose edit holds the name; the older
    // layout a plain edit (edt1).
    constexpr int NameComboId = 0x47C;
    constexpr int NameEditId = 0x480;
    if (HWND combo = GetDlgItem(dialog, NameComboId)) {
        if (HWND edit = FindWindowExA(combo, nullptr, "Edit", nullptr)) return edit;
        return combo;
    }
    return GetDlgItem(dialog, NameEditId);
}

bool SelectTreePath(HANDLE process, HWND tree, const std::vector<std::string>& names) {
    HTREEITEM item = NextItem(tree, nullptr, TVGN_ROOT);
    for (const std::string& name : names) {
        if (item == nullptr) return false;
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        HTREEITEM child = nullptr;
        WaitUntil([&] { return (child = FindChild(process, tree, item, name)) != nullptr; }, 5000);
        item = child;
    }
    if (item == nullptr) return false;
    return SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)) != 0;
}
