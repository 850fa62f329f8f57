# Stack canaries in the Windows builds: a write past a local buffer in the Windows layer stops
# the program, under Wine as on Windows, instead of running on with a broken stack. The test
# suites take gcc's libssp (linked in with -static); the shipped program and qra.exe bring their
# own canary (program/stack_guard.cpp), since libssp imports CryptAcquireContextA and
# CryptGenRandom, which the first Windows 95 lacks, and calls them before main, where the crypto
# provider loads its libraries by name before the library search is restricted.
if(WIN32)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
endif()
