#pragma once
#include <memory>
#include <optional>
#include <string>

#include "framework/store/QXBaseEntity.h"

// The framework's downloaded configuration: app-feedback topics and up to four phone-support lines. The last
// object of allObjects() is the configuration in force.
class QXConfiguration : public QXEntity<QXConfiguration, QXBaseEntity> {
public:
    static constexpr const char* kEntityName = "QXConfiguration";
    static constexpr int kSupportLineCount = 4;

    static std::shared_ptr<QXConfiguration> create() { return std::shared_ptr<QXConfiguration>(new QXConfiguration); }

    // Topics separated by ";".
    std::optional<std::string> feedbackOptions() const { return stringValue("feedbackOptions"); }
    // Support line `line` (1 to 4); none when absent or out of range.
    std::optional<std::string> supportTitle(int line) const { return numbered("supportTitle", line); }
    std::optional<std::string> supportNumberHome(int line) const { return numbered("supportNumberHome", line); }
    std::optional<std::string> supportNumberRoaming(int line) const { return numbered("supportNumberRoaming", line); }
    std::optional<std::string> supportDescriptionShort(int line) const {
        return numbered("supportDescriptionShort", line);
    }
    std::optional<std::string> supportDescriptionLong(int line) const {
        return numbered("supportDescriptionLong", line);
    }

protected:
    QXConfiguration() = default;

private:
    std::optional<std::string> numbered(const std::string& stem, int line) const {
        if (line < 1 || line > kSupportLineCount) return std::nullopt;
        return stringValue(stem + std::to_string(line));
    }
};
