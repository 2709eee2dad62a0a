// engine/physics public header: rigid bodies, colliders, contacts, triggers, ray casts
// (Bullet inside; no Bullet type is visible here) and 2D point-overlap colliders.
#pragma once
#include "engine/physics/Collider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
