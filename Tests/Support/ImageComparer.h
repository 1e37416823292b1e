#pragma once
// Compares a rendered image with the one a test computed. When they differ it
// writes <name>-actual.png, <name>-expected.png and <name>-difference.png
// (changed pixels white on black) into the test output folder
// (ORVAN_TEST_OUTPUT, else the test temporary folder) and says where.

#include "Platform/GLES/FrameSink.h"

#include <gtest/gtest.h>

#include <string>

testing::AssertionResult ImagesEqual(const FrameImage& actual, const FrameImage& expected, const std::string& name);
