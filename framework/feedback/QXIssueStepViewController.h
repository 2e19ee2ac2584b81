#pragma once
#include <memory>
#include <string>

#include "framework/feedback/QXIssueStep.h"
#include "framework/ui/QXBaseViewController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

// Base of the screens that change a report step by step. Each step receives the report under way with
// setIssue before its view loads and writes the user's choices straight into it; going back keeps them.
class QXIssueStepViewController : public QXBaseViewController, public QXIssueStep {
public:
    const std::shared_ptr<platform::ManagedObject>& issue() const { return issue_; }
    void setIssue(std::shared_ptr<platform::ManagedObject> issue) override { issue_ = std::move(issue); }

    void preferredContentSizeChanged();

protected:
    // The habits every step shares when its view loads: the title, the text-size observation of the newer
    // look and the placeholder back item.
    void loadStep(const char* titleKey);
    // The action-button backgrounds ("general.png", "general-active.png") in the current look.
    static void loadButtonImages(platform::Button* button);
    // Makes the step of class `className` with its default interface file, hands it the report and pushes it.
    void pushStep(const char* className);
    static std::string text(const char* key);
    // A step table's 60-point header, a two-line black label. It stays at the top as the rows scroll up under it,
    // so it hides them in the table's colour (white where the table has none of its own).
    static std::shared_ptr<platform::View> headerView(const platform::TableView& table, const char* key);
    // The chosen-row mark: "checked.png" or "unchecked.png".
    static std::shared_ptr<platform::View> checkmarkView(bool checked);

    std::shared_ptr<platform::ManagedObject> issue_;
};
