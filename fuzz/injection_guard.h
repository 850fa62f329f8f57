#pragma once

// Faults a fuzz target injects (a disk that refuses a write, a cancel), tallied over the whole
// process: how many inputs asked for one and in how many it fired. A fuzzing run starts from
// the seed corpus, which holds an input that makes each kind fire, so when a kind the target
// tallies never fired in the whole run, its injection has stopped working: at the exit of such
// a run the process prints a FUZZ CHECK FAILED line and exits with a failure.
//
// The guard is armed only for a fuzzing run in this process: one given a corpus folder, and
// neither a supervisor of other processes (-fork, -jobs, -workers) nor a merge or a crash
// minimization. Running the target on single files (reproducing a crash) is never judged.

enum class InjectedFault {
    DiskWrite,  // the failing disk refused a write
    Cancel,     // the handler answered an event with a cancel
    Count
};

// Call once per input for each kind the target injects.
void TallyInjection(InjectedFault kind, bool asked, bool fired);

// From LLVMFuzzerInitialize: arms the guard when the arguments make this a fuzzing run.
void GuardInjectionsAtExit(int argc, char** argv);
