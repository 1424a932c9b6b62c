// The benchmarks' --data DIR option: the folder that holds env.map and the bundled models.
#pragma once

#include <string>

#include "frontends/common/options.h"

// The option's row, which stores the folder given into `folder`.
inline Option stage_data_option(std::string& folder) {
    return {{"--data"}, "DIR", "the folder with env.map and the bundled models (default .)", option_text(folder)};
}
