#pragma once
#include <memory>
#include <string>

#include "framework/navigation/QXBaseFrontViewController.h"

class QXLink;

// Base of the framework's content pages: a front screen made for one link, titled with the link's title as
// stored, whose layout comes from the framework interface file named like its class.
class QXBaseUtilityViewController : public QXBaseFrontViewController {
public:
    // Takes the page's interface file and keeps the link. Answers the page for chaining.
    QXBaseUtilityViewController& initWithUnitSource(std::shared_ptr<QXLink> link);

    const std::shared_ptr<QXLink>& sourceLink() const { return sourceLink_; }
    void setSourceLink(std::shared_ptr<QXLink> link) { sourceLink_ = std::move(link); }

    // Whether an address may be loaded into a page or a picture: http or https with a host. Downloaded
    // content decides these addresses, so nothing else (files, scripts, data) is ever loaded.
    static bool isWebAddress(const std::string& address);
    // The link's title as a person reads it: the content names the menu's strings by their keys, so a title
    // that is one of them reads as its text; any other title stands as it is.
    std::string linkTitle() const;
    // Opens `address` outside the application when the platform's allow-list accepts it.
    static void openOutside(const std::string& address);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<QXLink> sourceLink_;
};
