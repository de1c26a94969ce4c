#pragma once
// Sorting a prompt into the kind of task it sets.
#include <string_view>

#include "text/utf8_text.hpp"

namespace vexhold::heuristics {

// "dialogue" when two speaker labels ("User:", "Assistant 2:", "[AI]") stand in the prompt; otherwise by the
// first keyword family found in the lowercased prompt: "summarization" (also for a long prompt with a response
// under 30% of its length), "rag", "fact_check", "qa" (also for any "?"), else "default".
std::string_view detect_task_type(text::Utf8Text prompt, std::string_view response);

}  // namespace vexhold::heuristics
