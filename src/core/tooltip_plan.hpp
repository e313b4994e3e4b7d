// The tray tooltip over time. The page writes every text ahead of time, each with the instant
// it becomes due, and the host changes the tooltip on its own timer: a hidden page need not
// wake once a minute for a text the user may never look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace noravel {

struct TooltipStep {
    std::int64_t at_ms = 0;  // epoch milliseconds at which `text` becomes the tooltip
    std::string text;
};

// More steps than a day of minutes is not a plan the page makes.
inline constexpr std::size_t kMaxTooltipSteps = 2000;
// A tooltip is a line or two; the tray keeps every text of the plan.
inline constexpr std::size_t kMaxTooltipTextBytes = 1024;

// The page sends a fresh plan hours before the last step; this long after it, the plan is out
// of date (the machine slept through it, or the clock was set far ahead).
inline constexpr std::int64_t kTooltipPlanGraceMs = 60'000;

class TooltipPlan {
public:
    TooltipPlan() = default;
    // `upcoming` must be in strictly increasing time order (the decoder checks it).
    TooltipPlan(std::string text, std::vector<TooltipStep> upcoming);

    // The text due at now_ms: that of the last step whose time has come, else the plan's own
    // text; `out_of_date` once the plan has run out (a countdown past its end would be wrong).
    // A clock set back shows an earlier text again. A plan without steps never runs out.
    const std::string& text_at(std::int64_t now_ms, const std::string& out_of_date) const;

    // When the text next changes after now_ms (the running out included); none after that.
    std::optional<std::int64_t> next_change_after(std::int64_t now_ms) const;

    std::size_t steps() const { return upcoming_.size(); }
    const std::string& text() const { return text_; }

private:
    std::optional<std::int64_t> runs_out_at() const;

    std::string text_;
    std::vector<TooltipStep> upcoming_;
};

}  // namespace noravel
