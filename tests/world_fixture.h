// A fresh scene table (and span table) for each test, with a private temporary folder;
// the headless backend answers the loaders' key waits at once.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/headless/headless.h"
#include "render/build.h"
#include "world/world.h"

struct WorldTest : testing::Test {
    std::filesystem::path dir;
    void SetUp() override {
        hl_set_autokey(1);
        if (!scene_table) ASSERT_TRUE(scene_table_alloc());
        if (!span_table) ASSERT_TRUE(span_table_alloc());
        scene_table_clear();
        dir = std::filesystem::temp_directory_path() /
              ("tq_world_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        scene_table_clear();
        std::filesystem::remove_all(dir);
    }
};
