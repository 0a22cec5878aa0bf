/*
 * Prepares the process before QApplication exists, then runs the delegate.
 */
#include "app/AppDelegate.h"

#include <QApplication>

int main(int argc, char **argv)
{
    AppDelegate::prepareProcess();
    QApplication application(argc, argv);
    AppDelegate delegate;
    return delegate.run(application);
}
