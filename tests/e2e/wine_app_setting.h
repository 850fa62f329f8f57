#pragma once

// A setting Wine reads for one executable (HKCU\Software\Wine\AppDefaults\NAME\...) while
// this object lives, so that nothing else running on the prefix sees it: the Windows version
// Wine reports, a library override.

#include <windows.h>

#include <string>
#include <vector>

struct WineValue {
    std::string name;
    std::string value;
};

class WineAppSetting {
   public:
    WineAppSetting(const std::string& executable, const std::string& subkey, const char* name,
                   const char* value)
        : WineAppSetting(executable, subkey, {{name, value}}) {}
    WineAppSetting(const std::string& executable, const std::string& subkey,
                   const std::vector<WineValue>& values)
        : appKey_("Software\\Wine\\AppDefaults\\" +
                  executable.substr(executable.find_last_of('\\') + 1)),
          key_(subkey.empty() ? appKey_ : appKey_ + "\\" + subkey) {
        HKEY key = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &key, nullptr) != ERROR_SUCCESS) {
            return;
        }
        set_ = true;
        for (const WineValue& v : values) {
            set_ = set_ && RegSetValueExA(key, v.name.c_str(), 0, REG_SZ,
                                          reinterpret_cast<const BYTE*>(v.value.c_str()),
                                          static_cast<DWORD>(v.value.size() + 1)) == ERROR_SUCCESS;
        }
        RegCloseKey(key);
    }
    ~WineAppSetting() {
        RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
        RegDeleteKeyA(HKEY_CURRENT_USER, appKey_.c_str());
    }
    WineAppSetting(const WineAppSetting&) = delete;
    WineAppSetting& operator=(const WineAppSetting&) = delete;

    bool set() const { return set_; }

   private:
    std::string appKey_;
    std::string key_;
    bool set_ = false;
};
