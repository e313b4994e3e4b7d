#include "core/tooltip_plan.hpp"

#include <algorithm>
#include <utility>

namespace noravel {
namespace {

// The first step due after now_ms.
auto first_after(const std::vector<TooltipStep>& steps, std::int64_t now_ms) {
    return std::upper_bound(steps.begin(), steps.end(), now_ms,
                            [](std::int64_t now, const TooltipStep& step) { return now < step.at_ms; });
}

}  // namespace

TooltipPlan::TooltipPlan(std::string text, std::vector<TooltipStep> upcoming)
    : text_(std::move(text)), upcoming_(std::move(upcoming)) {}

std::optional<std::int64_t> TooltipPlan::runs_out_at() const {
    if (upcoming_.empty()) return std::nullopt;
    return upcoming_.back().at_ms + kTooltipPlanGraceMs;
}

const std::string& TooltipPlan::text_at(std::int64_t now_ms, const std::string& out_of_date) const {
    if (const auto end = runs_out_at(); end && now_ms >= *end) return out_of_date;
    const auto after = first_after(upcoming_, now_ms);
    return after == upcoming_.begin() ? text_ : std::prev(after)->text;
}

std::optional<std::int64_t> TooltipPlan::next_change_after(std::int64_t now_ms) const {
    if (const auto after = first_after(upcoming_, now_ms); after != upcoming_.end()) return after->at_ms;
    if (const auto end = runs_out_at(); end && now_ms < *end) return end;
    return std::nullopt;
}

}  // namespace noravel
