/*
 * Creates day records and links them to their group; create() uses new because std::make_shared
 * cannot reach the protected constructor.
 */
#include "data/DataPoint.h"

#include "data/GraphDataGroup.h"

std::shared_ptr<DataPoint> DataPoint::create() { return std::shared_ptr<DataPoint>(new DataPoint()); }

std::shared_ptr<GraphDataGroup> DataPoint::graphDataGroup() const { return toOne<GraphDataGroup>("graphDataGroup"); }
void DataPoint::setGraphDataGroup(const std::shared_ptr<GraphDataGroup>& object) { setToOne("graphDataGroup", object); }
