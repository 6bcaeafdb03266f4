# The build folders, below the source folder: the Makefile includes this
# file, and CMake (cmake/BuildFolders.cmake) reads it for the tests' defaults.
BUILD_DIR ?= build
WINDOWS_DIR ?= build-windows
WEB_DIR ?= build-web
PACKAGE_DIR ?= build-package
