#include "tests/e2e/reported_windows_version.h"

#include <windows.h>

ReportedWindowsVersion::ReportedWindowsVersion(const std::string& executable,
                                               const std::string& version)
    : appKey_("Software\\Wine\\AppDefaults\\" +
              executable.substr(executable.find_last_of('\\') + 1)) {
    if (version.empty()) return;
    HKEY key = nullptr;
    ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, appKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                          &key, nullptr) == ERROR_SUCCESS;
    if (!ok_) return;
    set_ = true;
    ok_ = RegSetValueExA(key, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                         static_cast<DWORD>(version.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(key);
}

ReportedWindowsVersion::~ReportedWindowsVersion() {
    if (set_) RegDeleteKeyA(HKEY_CURRENT_USER, appKey_.c_str());
}
