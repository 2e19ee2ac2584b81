#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "framework/speedtest/SpeedTestManager.h"
#include "platform/foundation/Clock.h"

namespace speedtesttest {

// Moves the manual clock as if bytes flowed at a set rate: each report brings the clock to bytes / rate
// seconds after the transfer's timing began (an infinite rate leaves the clock where it is). Then it hands
// the report on to `next` (the screen under test) and to `onReport`.
class PacedDelegate : public SpeedTestManagerDelegate {
public:
    explicit PacedDelegate(platform::ManualClock& clock) : clock_(clock) {}

    void speedtestFeedbackForManager(SpeedTestManager& manager, std::int32_t bytes, double interval,
                                     bool forDownload) override {
        reports.push_back({bytes, forDownload});
        const double rate = forDownload ? downloadRate : uploadRate;
        const double due = bytes / rate;
        if (due > interval) clock_.advance(due - interval);
        // The interval as it reads after the pause.
        if (auto target = next.lock())
            target->speedtestFeedbackForManager(manager, bytes, std::max(interval, due), forDownload);
        if (onReport) onReport(manager, forDownload);
    }

    double downloadRate = 512 * 1024;
    double uploadRate = 100 * 1024;
    std::weak_ptr<SpeedTestManagerDelegate> next;
    std::function<void(SpeedTestManager&, bool forDownload)> onReport;
    std::vector<std::pair<std::int32_t, bool>> reports;

private:
    platform::ManualClock& clock_;
};

}  // namespace speedtesttest
