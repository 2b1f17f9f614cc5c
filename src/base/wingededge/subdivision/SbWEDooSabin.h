#pragma once
// One Doo-Sabin step: the dual split with the simple averaging corner rule.
class SbWEObject;

class SbWEDooSabin {
public:
    static void step(SbWEObject& object);
};
