#include "camera/camera_manager.h"

CameraManager* CameraManager::instance = nullptr;
