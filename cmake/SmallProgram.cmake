# The shipped executables travel inside every archive, so the program build keeps them small
# (scripts/check-program-size.sh holds them to their budget). Only this build: the native, test,
# sanitizer and fuzz builds keep their debug information and the full runtime.
#
# The program's code uses neither exceptions nor RTTI (its allocations are std::nothrow), so it
# is compiled without them and without unwind tables; every function and datum in its own section
# lets the linker drop what nothing calls. The extraction's inner loops (base/, crypto/, core/:
# block decryption, inflate's driver, the block reader, the writer) are optimised for speed at
# -O2; what runs once per run or per item (SHA-1 hashes only the passphrase, CAST5's one-block
# rounds only its check value; the journal writes once per item), and the windows, dialogs and start-up, are optimised for size:
# their time goes to the system, not to their own code. The executables are stripped of their
# symbols, and the unwind tables of the prebuilt zlib and the start-up code are dropped at the
# link (discard-unwind-tables.ld). The runtime pieces they would otherwise pull in are replaced in
# program/plain_allocation.cpp (operator new and delete), and the runtime's start-up code by
# program/program_start.cpp (linked with -nostartfiles).
#
# The qra tool of this build links the same crypto/ and core/: it is the program's core without
# the dialogs, for comparing the two under Wine. It keeps zlib's own adler32, whose combine
# functions its archive writer joins the compressed pieces with.
if(NOT ZEMQRA_SMALL_PROGRAM OR NOT TARGET ZEMqra)
  return()
endif()

set(small_program_speed_targets zemqra_base zemqra_crypto zemqra_core zemqra_regular_file)
set(small_program_size_targets
  zemqra_bounded_format zemqra_core_win32 zemqra_driver zemqra_shell zemqra_shell_text zemqra_dialog
  zemqra_secure_edit zemqra_secure_edit_model zemqra_ansi_to_utf16
  zemqra_ansi_to_utf16_stop_at_failed_byte zemqra_win32 zemqra_system_libraries zemqra_path_text
  ZEMqra ZEMqra-stop)
# The Windows side of the seams (zemqra_core_win32) waits on the system: size, not speed.
# The parts of crypto/ and core/ that run once per run or once per item, not once per block (the
# bounded queue once per chunk of 64 blocks or more, mostly waiting on the system; the read-ahead,
# whose work for a block is the system's read and crypto/'s DecryptBlock, and one copy; the
# inflate stage, which copies whole pieces of up to 32 KiB into and out of its queue).
set(small_program_crypto_size_sources cast5.cpp cipher_descriptor.cpp cpu_features.cpp sha1.cpp)
set(small_program_core_size_sources archive_location.cpp block_read_ahead.cpp bounded_queue.cpp
    created_items.cpp extraction_run.cpp extraction_pipeline.cpp file_seek.cpp inflate_stage.cpp
    output_folder.cpp record_name.cpp run_journal.cpp run_shape.cpp)

foreach(target IN LISTS small_program_speed_targets small_program_size_targets)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti
                         -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections)
endforeach()
foreach(target IN LISTS small_program_speed_targets)
  target_compile_options(${target} PRIVATE -O2)
endforeach()
set(small_program_size_options -Os -fomit-frame-pointer)
foreach(target IN LISTS small_program_size_targets)
  target_compile_options(${target} PRIVATE ${small_program_size_options})
endforeach()
foreach(part IN ITEMS crypto core)
  list(TRANSFORM small_program_${part}_size_sources PREPEND ${PROJECT_SOURCE_DIR}/${part}/)
  set_source_files_properties(${small_program_${part}_size_sources}
                              DIRECTORY ${PROJECT_SOURCE_DIR}/${part} PROPERTIES COMPILE_OPTIONS "${small_program_size_options}")
endforeach()
foreach(form IN ITEMS ZEMqra ZEMqra-stop)
  target_sources(${form} PRIVATE ${PROJECT_SOURCE_DIR}/program/zlib_adler32.cpp
                 ${PROJECT_SOURCE_DIR}/program/zlib_allocation.cpp
                 ${PROJECT_SOURCE_DIR}/program/program_start.cpp)
  target_link_libraries(${form} PRIVATE zlib_static)
  # The map file beside each executable shows what every byte of it comes from.
  target_link_options(${form} PRIVATE -s -nostartfiles -Wl,--gc-sections
                      "-Wl,-T,${PROJECT_SOURCE_DIR}/cmake/discard-unwind-tables.ld"
                      "-Wl,-Map,${CMAKE_CURRENT_BINARY_DIR}/shell/${form}.map")
endforeach()
# The payload's driver runs adler32 over every byte inflated.
set_source_files_properties(${PROJECT_SOURCE_DIR}/program/zlib_adler32.cpp
                            TARGET_DIRECTORY ZEMqra PROPERTIES COMPILE_OPTIONS -O2)
