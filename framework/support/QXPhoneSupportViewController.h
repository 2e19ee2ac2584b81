#pragma once
#include <memory>

#include "framework/ui/QXBaseViewController.h"
#include "framework/ui/QXListView.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"

class QXConfiguration;

// Phone support: up to four support lines of the framework configuration in force; a line opens its
// details page with the numbers to call at home and from abroad.
class QXPhoneSupportViewController : public QXBaseViewController {
public:
    static constexpr const char* kIconImage = "icon_phone.png";

    // The rows' phone picture: the image "icon_phone.png" of the look's image set.
    static std::shared_ptr<platform::Image> iconImage();

    // Made with the default interface file.
    static std::shared_ptr<QXPhoneSupportViewController> create();
    QXPhoneSupportViewController();
    ~QXPhoneSupportViewController() override;

    std::shared_ptr<QXListView> listView() const { return listView_; }
    std::shared_ptr<platform::Label> phoneSupportLabel() const { return phoneSupportLabel_; }

    void viewDidLoad() override;
    void viewDidUnload() override;

    void linkCellTap(const std::shared_ptr<platform::Object>& cell);
    void preferredContentSizeChanged();

    // The configuration in force, none when the store holds none.
    static std::shared_ptr<QXConfiguration> currentConfiguration();
    // A line's description: the long text, else the short one, else empty.
    static std::string descriptionOfLine(const QXConfiguration& configuration, int line);

private:
    std::shared_ptr<QXListView> listView_;
    std::shared_ptr<platform::Label> phoneSupportLabel_;
};
