// game/feedback/damage_text.cpp
#include "game/feedback/damage_text.h"

#include "engine/core/reflect.h"

void DamageText::SetUpDamageText(const std::string& text, rs::Color color) {
    rs::Text& label = *damageText.checked();
    label.text = text;
    label.color = color;
    // A zero fade and a zero offset cut straight to the first frame, so a label that is used again
    // restarts even in the middle of its animation.
    animator.checked()->CrossFadeInFixedTime("DamageAnim", 0, 0, 0);
}

RS_COMPONENT(DamageText, "DamageText") {
    t.field("animator", &DamageText::animator).field("damageText", &DamageText::damageText);
}
