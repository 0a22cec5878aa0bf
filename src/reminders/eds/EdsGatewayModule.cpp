// The entry point of the task-service module (see RemindersGatewayModule).
#include "reminders/eds/EdsRemindersGateway.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT RemindersGateway *lumivane_make_reminders_gateway()
{
    return new EdsRemindersGateway;
}
