/*
 * Creates the settings record and links it to the root record; filling the dictionary is done in
 * ConfigurationMapping.cpp.
 */
#include "data/Configuration.h"

#include "data/AppData.h"

std::shared_ptr<Configuration> Configuration::create() { return std::shared_ptr<Configuration>(new Configuration()); }

std::shared_ptr<AppData> Configuration::appData() const { return toOne<AppData>("appData"); }
void Configuration::setAppData(const std::shared_ptr<AppData>& object) { setToOne("appData", object); }
