// GoogleTest, precompiled for every test program (see cmake/Pch.cmake).
#include <gtest/gtest.h>
