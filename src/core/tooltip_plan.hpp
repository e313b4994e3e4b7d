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

class TooltipPlan {
public:
    TooltipPlan() = default;
    // `upcoming` must be in strictly increasing time order (the decoder checks it).
    TooltipPlan(std::string text, std::vector<TooltipStep> upcoming);

    // The text due at now_ms: that of the last step whose time has come, else the plan's own
    // text. A clock set back shows an earlier text again.
    const std::string& text_at(std::int64_t now_ms) const;

    // When the text next changes after now_ms; none once the last step is due.
    std::optional<std::int64_t> next_change_after(std::int64_t now_ms) const;

    std::size_t steps() const { return upcoming_.size(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::vector<TooltipStep> upcoming_;
};

}  // namespace noravel
