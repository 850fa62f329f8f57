#pragma once

// Wine reports another Windows version (win95, win98, ...) to one executable while an object
// of this class lives (HKCU\Software\Wine\AppDefaults\NAME, value Version), so that nothing
// else running on the prefix sees it.

#include <string>

class ReportedWindowsVersion {
   public:
    // version empty: nothing is set, the executable sees the prefix's own version.
    ReportedWindowsVersion(const std::string& executable, const std::string& version);
    ~ReportedWindowsVersion();
    ReportedWindowsVersion(const ReportedWindowsVersion&) = delete;
    ReportedWindowsVersion& operator=(const ReportedWindowsVersion&) = delete;

    // True when the version is set, or none was asked for.
    bool ok() const { return ok_; }

   private:
    std::string appKey_;
    bool set_ = false;
    bool ok_ = true;
};
