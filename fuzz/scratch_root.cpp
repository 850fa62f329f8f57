#include "fuzz/scratch_root.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/fuzz_check.h"
#include "tests/support/temp_directory.h"

namespace fs = std::filesystem;

namespace {

void Make(const std::string& path, const std::string& text) {
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace

ScratchRoot& ScratchRoot::Get() {
    static ScratchRoot root;
    return root;
}

ScratchRoot::ScratchRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zemqra-fuzz-XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr, "cannot make the scratch root",
            [&] { return pattern; });
    base_ = pattern + "/";
    const std::string root = base_ + "root/";
    MakeDirectory(root);
    output_ = root + "out/";
    MakeDirectory(output_);
    MakeDirectory(root + "sentinel");
    MakeDirectory(root + "sentinel/inner");
    Make(root + "sentinel/keep.txt", "the user's file");
    Make(root + "sentinel/inner/deep.txt", "another");
    Make(root + "sentinel.txt", "beside the output folder");
    outsideAtStart_ = Outside();
}

ScratchRoot::~ScratchRoot() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
}

TreeSnapshot ScratchRoot::Outside() const {
    TreeSnapshot outside = SnapshotTree(base_);
    // The output folder itself must stay; what is inside it is checked elsewhere.
    for (auto it = outside.begin(); it != outside.end();) {
        const bool inOutput = it->first.rfind("root/out/", 0) == 0 && it->first != "root/out/";
        it = inOutput ? outside.erase(it) : std::next(it);
    }
    return outside;
}

void ScratchRoot::RequireOutsideUnchanged() const {
    const TreeSnapshot now = Outside();
    Require(now == outsideAtStart_, "something outside the output folder appeared or changed",
            [&] { return DescribeDifference(outsideAtStart_, now); });
}

void ScratchRoot::RequireOutputEmpty(const char* why) const {
    const TreeSnapshot now = OutputTree();
    Require(fs::is_directory(output_) && now.empty(), why,
            [&] { return DescribeDifference({}, now); });
}

void ScratchRoot::ClearOutput() const {
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(output_, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}
