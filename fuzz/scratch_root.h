#pragma once

// The disk the writing fuzz targets extract onto, made once per process:
//   BASE/root/out/          the output folder, emptied before every input
//   BASE/root/sentinel/     files and a folder that no input may change
//   BASE/root/sentinel.txt  one more, beside the output folder
// Everything outside out/ is compared with how it was made after every input (BASE itself
// included), so a name that escapes the output folder, even by two levels, stops the run.

#include <string>

#include "tests/support/tree_snapshot.h"

class ScratchRoot {
   public:
    // The process's one scratch root, under $TMPDIR (or /tmp); removed at exit.
    static ScratchRoot& Get();

    // The output folder, ending with '/'.
    const std::string& output() const { return output_; }

    // Aborts when anything outside the output folder differs from how it was made.
    void RequireOutsideUnchanged() const;
    // Aborts unless the output folder is there and empty.
    void RequireOutputEmpty(const char* why) const;
    TreeSnapshot OutputTree() const { return SnapshotTree(output_); }
    // Removes everything inside the output folder (for the next input).
    void ClearOutput() const;

    ~ScratchRoot();

   private:
    ScratchRoot();
    TreeSnapshot Outside() const;

    std::string base_;
    std::string output_;
    TreeSnapshot outsideAtStart_;
};
