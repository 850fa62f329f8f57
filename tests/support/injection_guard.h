#pragma once

// The guard of a table of disk faults: the test fails when the failing disk made no call fail
// while the guard lived, so a table whose faults stopped firing cannot pass unnoticed.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/support/failing_disk.h"

class ExpectDiskFaultsInjected {
   public:
    explicit ExpectDiskFaultsInjected(std::string table)
        : table_(std::move(table)), before_(DiskFaultsInjectedEver()) {}
    ~ExpectDiskFaultsInjected() {
        if (DiskFaultsInjectedEver() == before_) {
            ADD_FAILURE() << table_ << ": the failing disk made no call fail";
        }
    }
    ExpectDiskFaultsInjected(const ExpectDiskFaultsInjected&) = delete;
    ExpectDiskFaultsInjected& operator=(const ExpectDiskFaultsInjected&) = delete;

   private:
    std::string table_;
    long before_;
};
