// The options that sample every second screen column, as rlegrab and rleconv both take them:
// -h, -hw and -hb, in the order that rlegrab's command line takes them, each with its pair rule.
#pragma once

#include <string.h>

#include "runtime/lifetime.hpp"
#include "sampling/sampling.hpp"

struct column_option {
    char name[4];
    pair_rule_kind pair_rule;
};
// Start-up data (runtime/lifetime.hpp), names and all: rlegrab reads its command line before its
// nested shell, and rleconv, which reads it at its start, keeps no lifetimes.
START_UP_CONST static constexpr column_option column_options[] = {
    {"-h", one_pixel}, {"-hw", both_pixels}, {"-hb", either_pixel}};

// The column option of that name; nullptr for any other text.
inline const column_option* find_column_option(const char* name) {
    for (const column_option& option : column_options)
        if (strcmp(name, option.name) == 0) return &option;
    return nullptr;
}

// Sets the settings of the option: column_scale 2 and its pair rule.
inline void use_column_option(sampling_settings& settings, const column_option& option) {
    settings.column_scale = 2;
    settings.pair_rule = option.pair_rule;
}
