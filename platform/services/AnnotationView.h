#pragma once
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class MapView;
class PointAnnotation;

// The view that marks one annotation on a map. The map places it so that its centre, moved by
// `centerOffset`, lies on the annotation's coordinate, and keeps it there while the map moves. A tap on it
// selects its annotation; a selected annotation whose view can show a callout gets one above the view, with
// the annotation's title and the view's right accessory. Main thread only.
class AnnotationView : public View {
public:
    static std::shared_ptr<AnnotationView> create(std::shared_ptr<PointAnnotation> annotation,
                                                  std::string reuseIdentifier);
    AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier);

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<PointAnnotation> annotation() const { return annotation_; }
    // A view handed out again by the map's reuse queue takes its new annotation here.
    void setAnnotation(std::shared_ptr<PointAnnotation> annotation) { annotation_ = std::move(annotation); }

    Point centerOffset() const { return centerOffset_; }
    void setCenterOffset(Point offset) { centerOffset_ = offset; }
    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool shows) { canShowCallout_ = shows; }
    // Shown at the right end of the callout; a control there tells the map's delegate when it is tapped.
    std::shared_ptr<View> rightCalloutAccessoryView() const { return rightCalloutAccessoryView_; }
    void setRightCalloutAccessoryView(std::shared_ptr<View> view) { rightCalloutAccessoryView_ = std::move(view); }

    bool isSelected() const { return selected_; }
    // Set by the map when it selects or deselects the annotation.
    virtual void setSelected(bool selected, bool animated) { selected_ = selected; }
    // Called when the map's reuse queue hands the view out again.
    virtual void prepareForReuse() {}

    void touchesBegan(const Touches& touches, const Event* event) override {}
    void touchesEnded(const Touches& touches, const Event* event) override;

private:
    std::shared_ptr<PointAnnotation> annotation_;
    std::string reuseIdentifier_;
    Point centerOffset_;
    bool canShowCallout_ = false;
    bool selected_ = false;
    std::shared_ptr<View> rightCalloutAccessoryView_;
};

}  // namespace platform
