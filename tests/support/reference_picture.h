// SPDX-License-Identifier: GPL-3.0-or-later
// Reference pictures: a screen test's picture compared, pixel for pixel,
// with the one kept in the repository as tests/reference/AREA/NAME.png.
//
//   ASSERT_TRUE(pc::detail::write_png(pc::detail::screen(), file));
//   EXPECT_TRUE(reference::matches("shell", "vga-main-menu", file));
//
// The decoded colours are compared, not the file bytes. When they differ
// the test fails, says how many pixels differ and where, and writes
// NAME-difference.png beside the new picture: the differing pixels red on
// a dimmed copy of the new picture. A missing reference fails too.
//
// To accept pictures that changed on purpose, run scripts/update-references.sh
// (the suite with TALLYBROOK_UPDATE_REFERENCES=1): a missing or different
// reference is then written from the new picture, as a small palette PNG,
// and the change shows in review as a changed file.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace reference {

::testing::AssertionResult matches(const std::string& area, const std::string& name,
                                   const std::filesystem::path& picture);

} // namespace reference
