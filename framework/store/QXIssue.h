#pragma once
#include <memory>

#include "framework/store/QXBaseEntity.h"

// A network report of the feedback and speed-test modules. A plain record: the modules fill and read its
// attributes by name (issue_type, context, time (date), comments, group, phone, company,
// download_speed_kbps, upload_speed_kbps, app_id, app_name, network_available, latitude, longitude,
// address_line_1, locality, address_line_2 to address_line_6, country_name, identifier, imei, mcc, mobile_os,
// mobile_os_version, operator, phone_type, cell_id, network_type), and the transient placeChosen (the user
// chose the place in the location step).
class QXIssue : public QXEntity<QXIssue, platform::ManagedObject> {
public:
    static constexpr const char* kEntityName = "QXIssue";

    static std::shared_ptr<QXIssue> create() { return std::shared_ptr<QXIssue>(new QXIssue); }

protected:
    QXIssue() = default;
};
