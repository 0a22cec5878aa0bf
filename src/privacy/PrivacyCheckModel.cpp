#include "privacy/PrivacyCheckModel.h"

PrivacyCheckModel::PrivacyCheckModel(AppSettings &settings, bool hasPermission, QObject *parent)
    : QObject(parent)
    , m_hasPermission(hasPermission)
    , m_settings(settings)
{ }
