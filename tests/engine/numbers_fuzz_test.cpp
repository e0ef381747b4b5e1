// Long pseudo-random key sequences: the display stays a bounded, terminated text that the value follows.
#include <gtest/gtest.h>

#include "support/engine_run.h"
#include "support/key_names.h"

#include "engine/calc_state.h"
#include "engine/number_entry.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

// Entry keys most of the time, now and then a base, notation, accuracy, operator or function key.
std::string random_keys(std::mt19937& rng, int count) {
    const std::string entry = std::string("0123456789abcdef..EEEC") + static_cast<char>(CTRL_H) +
                              static_cast<char>(CTRL_H) + static_cast<char>(KEY_DEL);
    const std::string other = std::string("BODH=+x/-RS@I<>A") + static_cast<char>(CTRL_N);
    std::string keys;
    for (int i = 0; i < count; i++) {
        const std::string& from = rng() % 8 == 0 ? other : entry;
        keys += from[rng() % from.size()];
    }
    return keys;
}

}  // namespace

TEST(NumbersFuzz, LongKeySequencesStayInsideTheDisplay) {
    engine_start();
    std::mt19937 rng(20261222);
    for (int sequence = 0; sequence < 150; sequence++) {
        reset_calculator();
        const std::string keys = random_keys(rng, 80);
        for (std::size_t k = 0; k < keys.size(); k++) {
            press_keys(keys.substr(k, 1));
            const std::string where = "sequence " + std::to_string(sequence) + " after " + spelt(keys.substr(0, k + 1));
            const std::size_t length = strnlen(calc.display, TEXT_SIZE);
            ASSERT_LT(length, static_cast<std::size_t>(TEXT_SIZE)) << where;
            ASSERT_LE(length, 35u) << where << " display " << calc.display;
            ASSERT_STREQ(recording.items[ITEM_DISPLAY], calc.display) << where;
            if (calc.error == 0 && calc.new_entry == 0 && calc.pending_key == 0) {
                const double read = parse_display();
                if (std::isnan(read))
                    ASSERT_TRUE(std::isnan(calc.value)) << where;
                else
                    ASSERT_EQ(calc.value, read) << where << " display " << calc.display;
            }
        }
    }
}

// Typing far past every limit: the display keeps its longest entry and the value stays that number.
TEST(NumbersFuzz, FullDisplayRefusesMore) {
    engine_start();
    struct Row {
        int base;
        char digit;
        std::size_t limit;
    } rows[] = {{BASE_BIN, '1', 32}, {BASE_OCT, '7', 15}, {BASE_DEC, '9', 12}, {BASE_HEX, 'f', 12}};
    const char* base_keys = "BODH";
    for (const Row& row : rows) {
        reset_calculator();
        press_keys(std::string(1, base_keys[row.base]));
        press_keys(std::string(300, row.digit));
        EXPECT_EQ(std::strlen(calc.display), row.limit) << BASE_NAMES[row.base];
        EXPECT_EQ(std::string(calc.display), std::string(row.limit, row.digit)) << BASE_NAMES[row.base];
        const double full = std::pow(static_cast<double>(RADIX[row.base]), static_cast<double>(row.limit)) - 1;
        EXPECT_EQ(calc.value, full) << BASE_NAMES[row.base];
        press_keys(std::string(300, '.'));
        EXPECT_EQ(std::strlen(calc.display), row.limit) << BASE_NAMES[row.base];
        EXPECT_EQ(calc.point_typed, 1) << BASE_NAMES[row.base];  // the refused point still counts
        press_keys("E");  // EXP may go past the limit by its own characters
        EXPECT_EQ(std::string(calc.display), std::string(row.limit, row.digit) + " +") << BASE_NAMES[row.base];
        press_keys(std::string(300, '1'));
        EXPECT_EQ(std::strlen(calc.display), row.limit + 2) << BASE_NAMES[row.base];
        EXPECT_EQ(calc.value, full) << BASE_NAMES[row.base];
    }
}
