/*
 * Turns a finished touch on an annotation's marker into a selection on the map that contains it.
 */
#include "platform/services/AnnotationView.h"

#include "platform/services/MapView.h"

namespace platform {

std::shared_ptr<AnnotationView> AnnotationView::create(std::shared_ptr<PointAnnotation> annotation,
                                                       std::string reuseIdentifier) {
    return std::make_shared<AnnotationView>(std::move(annotation), std::move(reuseIdentifier));
}

AnnotationView::AnnotationView(std::shared_ptr<PointAnnotation> annotation, std::string reuseIdentifier)
    : annotation_(std::move(annotation)), reuseIdentifier_(std::move(reuseIdentifier)) {
    setOpaque(false);
}

// Climbs the superviews because the map need not be the direct parent. The nearest map gets the
// selection and the climb stops there; outside a map the touch has no effect.
void AnnotationView::touchesEnded(const Touches& touches, const Event* event) {
    // The map the view lies on selects its annotation.
    for (auto parent = superview(); parent; parent = parent->superview())
        if (auto map = std::dynamic_pointer_cast<MapView>(parent)) {
            map->selectAnnotation(annotation_, true);
            return;
        }
}

}  // namespace platform
