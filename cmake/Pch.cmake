# Precompiled headers.  Parsing the usual Qt Widgets headers costs about 3 s
# of CPU a file, GoogleTest's about 1.4 s, the usual standard headers about
# 1 s.  Each set is compiled once, in a small donor target (cmake/pch), and
# reused by every target whose flags match (PIC libraries and PIE programs
# need donors of their own; Qt makes a program PIC).
#   kbx_pch_std       the standard headers           C++ libraries without Qt Widgets
#   kbx_pch_qt        + Qt Widgets                   C++ libraries with Qt Widgets
#   kbx_pch_test      the standard headers, gtest    tests without Qt
#   kbx_pch_test_qtcore  the same, built as PIC      tests with Qt but not Qt Widgets
#   kbx_pch_test_qt   + Qt Widgets, gtest            tests with Qt Widgets
# Other programs (mostly one or two files each) compile without.  A file a
# header set does not suit sets SKIP_PRECOMPILE_HEADERS.
# With them GCC 12 also reports -Warray-bounds from inside the standard
# headers it otherwise keeps quiet.
option(KBX_PCH "Precompile the standard, Qt Widgets and GoogleTest headers" ON)

set(_kbx_pch ${CMAKE_SOURCE_DIR}/cmake/pch)

# _kbx_links(OUT KEY PATTERN TARGET): whether TARGET links a library whose
# name matches PATTERN, itself or through the project's libraries it links.
function(_kbx_links out key pattern target)
  get_property(known GLOBAL PROPERTY _kbx_${key}_${target} SET)
  if(known)
    get_property(v GLOBAL PROPERTY _kbx_${key}_${target})
    set(${out} ${v} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _kbx_${key}_${target} FALSE)  # ends a cycle
  set(v FALSE)
  get_target_property(libs ${target} LINK_LIBRARIES)
  get_target_property(ilibs ${target} INTERFACE_LINK_LIBRARIES)
  foreach(lib IN LISTS libs ilibs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "${pattern}")
      set(v TRUE)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      if(NOT imported)
        _kbx_links(sub ${key} "${pattern}" ${lib})
        if(sub)
          set(v TRUE)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _kbx_${key}_${target} ${v})
  set(${out} ${v} PARENT_SCOPE)
endfunction()

function(_kbx_targets_in out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _kbx_targets_in(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# _kbx_skip_pch_without_qt(TARGET SOURCES): the Qt header set defines the
# keywords emit, slots, signals, foreach and forever as macros, which would
# change a file that never sees Qt and uses them as names.  Only a file that
# includes a Qt header, itself or through a header of its own it includes,
# gets the set; the others compile without.
function(_kbx_skip_pch_without_qt target sources)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.(cpp|cc|cxx)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE file)
    if(NOT EXISTS "${file}")
      continue()
    endif()
    cmake_path(GET file PARENT_PATH here)
    set(qt FALSE)
    set(todo "${file}")
    set(first TRUE)
    while(todo AND NOT qt)
      list(POP_FRONT todo f)
      file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      foreach(line IN LISTS lines)
        if(line MATCHES "include[ \t]*<Q")
          set(qt TRUE)
          break()
        elseif(first AND line MATCHES "include[ \t]*\"([^\"]+)\"")
          foreach(base "${here}" "${CMAKE_SOURCE_DIR}")
            if(EXISTS "${base}/${CMAKE_MATCH_1}")
              list(APPEND todo "${base}/${CMAKE_MATCH_1}")
              break()
            endif()
          endforeach()
        endif()
      endforeach()
      set(first FALSE)
    endwhile()
    # A file that uses a keyword as a name (a variable "slots") has seen no
    # QObject header before, whatever Qt headers it includes.
    if(qt)
      file(STRINGS "${file}" named REGEX
           "(^|[^A-Za-z0-9_])(slots|signals|emit|foreach|forever)[ \t]*[=(;,.[)]")
      if(named)
        set(qt FALSE)
      endif()
    endif()
    if(NOT qt)
      set_source_files_properties(${file} TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# kbx_precompiled_headers(): gives every target of the build its header set;
# called once, after every target is defined.
function(kbx_precompiled_headers)
  # Clang refuses a header reused under other -D definitions (each test
  # program has its own scratch folder); GCC takes it.
  if(NOT KBX_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  _kbx_targets_in(targets ${CMAKE_SOURCE_DIR})

  add_subdirectory(${_kbx_pch} ${CMAKE_BINARY_DIR}/pch)

  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(sources ${t} SOURCES)
    get_target_property(own ${t} PRECOMPILE_HEADERS)
    get_target_property(reuse ${t} PRECOMPILE_HEADERS_REUSE_FROM)
    # C and other languages would get the C++ headers: such targets go without.
    set(cxx 0)
    set(other FALSE)
    foreach(s IN LISTS sources)
      if(s MATCHES "\\.(cpp|cc|cxx)$")
        math(EXPR cxx "${cxx} + 1")
      elseif(s MATCHES "\\.(c|m|mm|S|s|asm)$")
        set(other TRUE)
      endif()
    endforeach()
    if(cxx EQUAL 0 OR other OR own OR reuse)
      continue()
    endif()
    _kbx_links(widgets widgets "^Qt[0-9]*::Widgets$" ${t})
    _kbx_links(qt qt "^Qt[0-9]*::" ${t})
    set(test FALSE)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if("GTest::gtest" IN_LIST libs OR "GTest::gtest_main" IN_LIST libs)
      set(test TRUE)
    endif()
    set(donor "")
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      set(donor kbx_pch_std)
      if(widgets)
        set(donor kbx_pch_qt)
      endif()
    elseif(type STREQUAL "EXECUTABLE" AND test)
      set(donor kbx_pch_test)
      if(widgets)
        set(donor kbx_pch_test_qt)
      elseif(qt)
        set(donor kbx_pch_test_qtcore)
      endif()
    endif()
    if(NOT donor)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM ${donor})
    if(widgets)
      _kbx_skip_pch_without_qt(${t} "${sources}")
    endif()
  endforeach()
endfunction()
