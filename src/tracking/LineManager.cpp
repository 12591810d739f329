#include "LineManager.h"

LineManager* LineManager::instance = nullptr;

LineManager* LineManager::getInstance() {
    if (instance == nullptr) instance = new LineManager();
    return instance;
}
