#version 330 core
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec4 vColor;
in float vUnlit;
in vec3 vWorld;
in vec4 vShadow;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uGroundAmbient;
uniform float uShadowStrength;
uniform vec2 uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowFade;  // distance from the eye where shadows start to fade, 1 / the fade's length
uniform vec3 uEye;
uniform vec3 uFog;  // start, 1 / (end - start), on (1) or off (0)
uniform vec3 uFogColor;
out vec4 oColor;

// 0 in full sun .. 1 in full shadow. Each lookup compares and blends 2x2
// texels; four of them half a texel apart filter the edge over 3x3 texels.
float Shadowed() {
    vec3 s = vShadow.xyz;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 0.0;
    vec2 h = uShadowTexel * 0.5;
    float lit = texture(uShadowMap, vec3(s.xy + vec2(-h.x, -h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(h.x, -h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-h.x, h.y), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(h.x, h.y), s.z));
    return 1.0 - lit * 0.25;
}

void main() {
    float dist = distance(vWorld, uEye);
    float fogged = uFog.z > 0.5 ? clamp((dist - uFog.x) * uFog.y, 0.0, 1.0) : 0.0;
    // Wholly in the fog: nothing of the surface shows, so it is not lit.
    if (fogged >= 1.0) {
        oColor = vec4(uFogColor, vColor.a);
        return;
    }
    vec3 rgb = vColor.rgb;
    if (vUnlit < 0.5) {
        vec3 n = normalize(vNormal);
        float lambert = max(dot(n, uToLight), 0.0);
        float sun = lambert;
        // Shadows only where the sun shines on the face and within the
        // shadow's reach (faded out towards its end, so it has no edge).
        float shade = uShadowStrength * clamp(1.0 - (dist - uShadowFade.x) * uShadowFade.y, 0.0, 1.0);
        if (lambert > 0.0 && shade > 0.0) sun *= 1.0 - shade * Shadowed();
        vec3 ambient = mix(uGroundAmbient, uAmbient, n.y * 0.5 + 0.5);
        rgb *= ambient + uLightColor * sun;
    }
    rgb = min(rgb, vec3(1.0));
    oColor = vec4(mix(rgb, uFogColor, fogged), vColor.a);
}
