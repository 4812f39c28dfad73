"""effect/down.plist: the burst of suits where a card lands on a foundation."""
from .common import asset_path, write_text

DOWN = [
    ("maxParticles", 36), ("duration", 0.12), ("emissionRate", 300.0),
    ("particleLifespan", 0.7), ("particleLifespanVariance", 0.25),
    ("angle", 90.0), ("angleVariance", 180.0), ("speed", 230.0), ("speedVariance", 80.0),
    ("gravityx", 0.0), ("gravityy", -420.0),
    ("sourcePositionVariancex", 24.0), ("sourcePositionVariancey", 30.0),
    ("startParticleSize", 26.0), ("startParticleSizeVariance", 8.0),
    ("finishParticleSize", 8.0), ("finishParticleSizeVariance", 4.0),
    ("startColorRed", 1.0), ("startColorGreen", 1.0), ("startColorBlue", 1.0), ("startColorAlpha", 1.0),
    ("startColorVarianceRed", 0.0), ("startColorVarianceGreen", 0.0), ("startColorVarianceBlue", 0.0),
    ("startColorVarianceAlpha", 0.0),
    ("finishColorRed", 1.0), ("finishColorGreen", 0.9), ("finishColorBlue", 0.6), ("finishColorAlpha", 0.0),
    ("finishColorVarianceRed", 0.0), ("finishColorVarianceGreen", 0.0), ("finishColorVarianceBlue", 0.0),
    ("finishColorVarianceAlpha", 0.0),
    ("rotationStart", 0.0), ("rotationStartVariance", 40.0), ("rotationEnd", 0.0), ("rotationEndVariance", 180.0),
    ("blendAdditive", False), ("textureFileName", "suit_1.png"),
]


def plist(entries):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<plist version="1.0">', "<dict>"]
    for key, value in entries:
        lines.append("  <key>%s</key>" % key)
        if isinstance(value, bool):
            lines.append("  <%s/>" % ("true" if value else "false"))
        elif isinstance(value, int):
            lines.append("  <integer>%d</integer>" % value)
        elif isinstance(value, float):
            lines.append("  <real>%g</real>" % value)
        else:
            lines.append("  <string>%s</string>" % value)
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def write_all():
    write_text(asset_path("effect/down.plist"), plist(DOWN))
