# Stack canaries in the Windows test build: a write past a local buffer in the Windows layer
# stops the suite under Wine instead of running on with a broken stack. gcc's libssp, linked in
# statically with -static, imports CryptAcquireContextA, CryptGenRandom and CryptReleaseContext,
# which the first Windows 95 lacks, so the shipped program (built without the tests) goes
# without.
if(WIN32 AND ZEMQRA_BUILD_TESTS)
  add_compile_options(-fstack-protector-strong)
  add_link_options(-fstack-protector-strong)
endif()
