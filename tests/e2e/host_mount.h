#pragma once

// Disks that Windows cannot make: a small tmpfs of the Linux machine Wine runs on, mounted over
// a folder of the case (Wine's drives are folders of that machine), and filled to a level.

#include <cstdint>
#include <string>

// The Linux path Wine maps a Windows path to; empty outside Wine.
std::string HostPathOf(const std::string& windowsPath);

// Runs `/bin/sh -c script` on the Linux machine Wine runs on (the script holds neither '"' nor
// '\\'); its exit status, -1 when it could not be run or did not end in time (outside Wine).
int RunOnHost(const std::string& script);

// A tmpfs mounted over `folder` (an existing folder, whose content it hides) for as long as
// the object lives, with mount options such as "size=256k" or "ro,size=64k". It needs Wine on
// Linux and root (CI has both); whyNot() says why it could not be mounted, empty when it was.
class HostMount {
   public:
    HostMount(const std::string& folder, const std::string& options);
    ~HostMount();  // unmounts, lazily: a handle left open does not keep it
    HostMount(const HostMount&) = delete;
    HostMount& operator=(const HostMount&) = delete;

    const std::string& whyNot() const { return whyNot_; }

   private:
    std::string hostFolder_;
    std::string whyNot_;
};

// Writes `filler` (a new file on the disk that holds `folder`) until exactly freeBytes are left
// there; false when the disk has less free already or the level cannot be reached.
bool FillDiskLeaving(const std::string& folder, const std::string& filler, uint64_t freeBytes);
