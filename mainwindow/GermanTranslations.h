// Qt's own German texts for its dialogs and buttons, from the system's Qt translations.
#pragma once

class QCoreApplication;

// Returns false when the translation file is missing; Qt then speaks English.
bool InstallGermanTranslations(QCoreApplication& application);
