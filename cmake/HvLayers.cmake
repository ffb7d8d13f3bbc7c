# The layers of the code, and the check that keeps dependencies pointing down.
#
# Every library and program of ours declares its layer with hv_layer(). The layers, bottom to top,
# are listed in HV_LAYERS; a target may link targets of its own layer or of a lower one, never of
# a higher one. A target declared NO_WIDGETS (the database layer, the shared routines, the table
# descriptions, the domain services, the platform parts without windows, the cores of programs)
# links neither Qt Widgets nor any target of ours that is not NO_WIDGETS. A target declared with
# ONLY links nothing else outside our own targets (the database layer: Qt Core, Qt Sql, the SQLite
# library and libpq).
#
# hv_check_layers() walks the declared links (LINK_LIBRARIES and INTERFACE_LINK_LIBRARIES) of
# every target in the given folders and stops the configure on the first fault, naming both
# targets. Every library there must have declared its layer; a program that declares none is
# taken as the top layer.
# It also refuses a folder that holds the sources of two libraries, naming both: a file's folder
# tells which library it is in (a program's or module library's entry file may sit beside the
# library it starts).
#
# Only our own declared links are checked: what Qt's imported targets link in turn is Qt's
# business (Qt6::PrintSupport brings Qt Widgets along, and a core that prints may link it).

set(HV_LAYERS
  db          # HvDb: connection, dialect, rows, money
  common      # HvCommon: shared routines without windows, the message service interface
  platform    # HvSchema, HvRecordset, HvBarcode, HvMail, HvReport: no table of ours
  domain      # HvDomain: the services on the system's tables (no windows)
  reportrun   # HvReportRun: reports of work tables with the "$SYS" settings (no windows)
  window      # HvUi, HvHelp, HvReportUi: the widget kit and the platform's windows
  windowrun   # HvReportRunUi: RunReportForm, the report e-mail dialog
  modules     # HvModules: module runner, entry contract, list-and-edit controller and screen
  tools       # module libraries and the setup programs' libraries and build tools
  program     # the main program's libraries
  executable  # the programs
)

# hv_layer(<target> <layer> [NO_WIDGETS] [ONLY <link>...])
function(hv_layer target layer)
  cmake_parse_arguments(L "NO_WIDGETS" "" "ONLY" ${ARGN})
  list(FIND HV_LAYERS ${layer} index)
  if(index LESS 0)
    message(FATAL_ERROR "hv_layer: ${target}: unknown layer \"${layer}\" (known: ${HV_LAYERS})")
  endif()
  set_target_properties(${target} PROPERTIES HV_LAYER ${layer} HV_LAYER_INDEX ${index})
  if(L_NO_WIDGETS)
    set_target_properties(${target} PROPERTIES HV_NO_WIDGETS TRUE)
  endif()
  if(DEFINED L_ONLY)
    set_target_properties(${target} PROPERTIES HV_LINK_ONLY "${L_ONLY}")
  endif()
endfunction()

# The targets defined in a folder and the folders below it.
function(_hv_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _hv_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# A link item as a plain name: "$<LINK_ONLY:X>" (the private links of a static library) is X;
# other generator expressions and CMake's folder markers are left out.
function(_hv_link_name item out)
  if(item MATCHES "^::@")
    # the folder markers CMake puts around links added from another folder
    set(${out} "" PARENT_SCOPE)
  elseif(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(item MATCHES "^\\$<")
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} ${item} PARENT_SCOPE)
  endif()
endfunction()

function(_hv_is_widgets name out)
  set(result FALSE)
  if(name MATCHES "^Qt[0-9]*::Widgets$" OR name MATCHES "^Qt[0-9]*::WidgetsPrivate$")
    set(result TRUE)
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# hv_check_layers(<folder>...): checks every target of the folders (and their subfolders).
function(hv_check_layers)
  set(all)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${dir}/CMakeLists.txt)
      _hv_targets_below(${dir} found)
      list(APPEND all ${found})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(checked 0)
  foreach(target IN LISTS all)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(layer ${target} HV_LAYER)
    if(NOT layer AND type STREQUAL "EXECUTABLE")
      # A program or build tool that declares nothing stands on top: nothing links it.
      hv_layer(${target} executable)
      set(layer executable)
    elseif(NOT layer)
      message(FATAL_ERROR "Layer check: ${target} declares no layer (hv_layer in cmake/HvLayers.cmake).")
    endif()
    get_target_property(index ${target} HV_LAYER_INDEX)
    get_target_property(noWidgets ${target} HV_NO_WIDGETS)
    get_target_property(only ${target} HV_LINK_ONLY)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    foreach(item IN LISTS links)
      _hv_link_name("${item}" name)
      if(name STREQUAL "" OR name STREQUAL target)
        continue()
      endif()
      set(ours FALSE)
      if(TARGET ${name})
        get_target_property(otherLayer ${name} HV_LAYER)
        if(otherLayer)
          set(ours TRUE)
        endif()
      endif()
      if(ours)
        get_target_property(otherIndex ${name} HV_LAYER_INDEX)
        get_target_property(otherNoWidgets ${name} HV_NO_WIDGETS)
        if(otherIndex GREATER index)
          message(FATAL_ERROR "Layer check: ${target} (layer ${layer}) links ${name} (layer ${otherLayer}), "
                              "a layer above it.")
        endif()
        if(noWidgets AND NOT otherNoWidgets)
          message(FATAL_ERROR "Layer check: ${target} (layer ${layer}, no widgets) links ${name} "
                              "(layer ${otherLayer}), which uses Qt Widgets.")
        endif()
        continue()
      endif()
      _hv_is_widgets("${name}" widgets)
      if(noWidgets AND widgets)
        message(FATAL_ERROR "Layer check: ${target} (layer ${layer}, no widgets) links ${name}.")
      endif()
      if(only)
        list(FIND only "${name}" allowed)
        if(allowed LESS 0)
          message(FATAL_ERROR "Layer check: ${target} (layer ${layer}) links ${name}; it may link only ${only}.")
        endif()
      endif()
    endforeach()
    math(EXPR checked "${checked} + 1")
  endforeach()
  _hv_check_folders("${all}")
  message(STATUS "Layer check: ${checked} targets, no link upwards")
endfunction()

# One library a folder: the folder of a source tells which library it belongs to. A program's or a
# module library's entry file (an executable's or a MODULE library's sources) may sit beside the
# library it starts; every other library's sources (headers listed among them included) must lie
# in folders that hold no other library's sources.
function(_hv_check_folders targets)
  set(folders)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC|SHARED|OBJECT)_LIBRARY$")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    if(NOT sources)
      continue()
    endif()
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      get_source_file_property(generated ${base}/${source} GENERATED)
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${base})
      if(generated OR path MATCHES "_autogen/")
        continue()
      endif()
      get_filename_component(folder ${path} DIRECTORY)
      string(MAKE_C_IDENTIFIER "${folder}" key)
      if(DEFINED _hv_folder_${key})
        set(owner ${_hv_folder_${key}})
        if(NOT owner STREQUAL target)
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${folder})
          if(shown STREQUAL "")
            set(shown ".")
          endif()
          message(FATAL_ERROR "Layer check: the folder ${shown} holds the sources of two libraries, "
                              "${owner} and ${target}; give each library a folder of its own.")
        endif()
      else()
        set(_hv_folder_${key} ${target})
      endif()
    endforeach()
  endforeach()
endfunction()
