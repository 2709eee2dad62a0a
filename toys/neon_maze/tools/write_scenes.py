#!/usr/bin/env python3
"""Writes the five neon maze scene files (assets/scenes/NeonMaze_Scene_N.json).

The walls themselves are not in the files: each scene's NeonMazeBuilder carves its maze
from the seed below when the scene is created. This script only keeps the five scenes'
shared parts (camera, light, sound objects, colour presets) identical.

    python3 toys/neon_maze/tools/write_scenes.py      # from the repository root
"""
import json
import os
import re

# columns, rows, cell size, wall thickness, seed. Every maze is at most 7.8 wide (the
# width a 9:20 screen shows from the camera below) and 11.5 tall (the height a 9:16 screen
# shows between the overlay's top buttons and the banner).
MAZES = {
    1: (7, 10, 1.10, 0.20, 101),
    2: (8, 12, 0.95, 0.18, 202),
    3: (6, 9, 1.25, 0.22, 303),
    4: (8, 11, 0.97, 0.16, 404),
    5: (7, 11, 1.04, 0.20, 505),
}

BALL_RADIUS = 0.28


def preset(name, hue, saturation, contrast, exposure, bloom, threshold, tint, vignette, temperature=0.0):
    return {
        "name": name,
        "bloom": {"enabled": True, "intensity": bloom, "threshold": threshold, "scatter": 0.75, "tint": tint},
        "colorGrading": {"enabled": True, "postExposure": exposure, "contrast": contrast,
                         "saturation": saturation, "hueShift": hue, "temperature": temperature,
                         "colorFilter": "#FFFFFF"},
        "vignette": {"enabled": True, "intensity": vignette, "smoothness": 0.45, "center": [0.5, 0.5],
                     "color": "#000000"},
    }


# Walls glow cyan, the ball magenta and the goal gold in the materials; each preset turns
# the hue of the whole picture (the grading turns hues backwards: +70 takes cyan to lime).
PRESETS = [
    preset("Cyan Night", 0, 25, 14, 0.0, 1.3, 0.5, "#9FEFFF", 0.40),
    preset("Ultraviolet", -60, 70, 20, -0.1, 1.35, 0.5, "#8C6CFF", 0.44),
    preset("Magenta Pulse", -150, 30, 16, 0.05, 1.4, 0.5, "#FFB0DC", 0.42),
    preset("Amber Dusk", 135, 28, 18, 0.0, 1.3, 0.52, "#FFD9A0", 0.44, 8.0),
    preset("Acid Lime", 70, 25, 12, 0.0, 1.25, 0.52, "#D8FFA8", 0.38),
]


def scene(n):
    columns, rows, cell, thickness, seed = MAZES[n]
    return {
        "objects": [
            {"name": "Main Camera", "tag": "MainCamera", "position": [0, 30, 0], "rotation": [90, -90, 0],
             "components": [
                 {"type": "Camera", "fieldOfView": 30, "nearClipPlane": 1, "farClipPlane": 80,
                  "backgroundColor": "#04030A"},
                 {"type": "AdjustCamera"},
                 {"type": "AudioListener"}]},
            {"name": "Directional Light", "rotation": [55, -60, 0],
             "components": [{"type": "Light", "color": "#E8E4FF", "intensity": 0.8, "ambientColor": "#1C1A33"}]},
            {"name": "Post-process Volume",
             "components": [{"type": "PostProcessVolume", "isGlobal": True, "profile": PRESETS[0]}]},
            {"name": "BallsParent"},
            {"name": "EndGoalParent"},
            {"name": "Maze",
             "components": [{"type": "NeonMazeBuilder", "columns": columns, "rows": rows, "cellSize": cell,
                             "wallThickness": thickness, "wallHeight": 0.6, "seed": seed, "spotPairs": 4,
                             "spotHeight": BALL_RADIUS + 0.01,
                             "wallMaterial": "material:NeonMaze_Wall", "floorMaterial": "material:NeonMaze_Floor",
                             "BallsParent": "@BallsParent", "EndGoalParent": "@EndGoalParent"}]},
            {"name": "RollingSoundSource",
             "components": [{"type": "AudioSource", "loop": True, "playOnAwake": False, "volume": 0.55}]},
            {"name": "OtherEffectsSource",
             "components": [{"type": "AudioSource", "playOnAwake": False, "volume": 1.0}]},
            {"name": "Sound",
             "components": [{"type": "NeonMaze::Sound", "rollingBall": "clip:maze_roll_loop",
                             "touchWall": "clip:wall_knock", "neonMazeVictory": "clip:victory"}]},
            {"name": "PostProcessSet",
             "components": [{"type": "PostProcessSet", "postProcessColorsAssetArray": PRESETS}]},
            {"name": "SetNeonMazeElements",
             "components": [{"type": "SetNeonMazeElements", "BallsParent": "@BallsParent",
                             "EndGoalParent": "@EndGoalParent", "ballPrefab": "template:NeonMaze_Ball",
                             "endGoalPrefab": "template:NeonMaze_EndGoal"}]},
        ]
    }


def compact(text):
    """Puts short lists of numbers on one line: [0, 30, 0] rather than five lines."""
    return re.sub(r"\[\s*(-?[0-9.e+-]+(?:,\s*-?[0-9.e+-]+)*)\s*\]",
                  lambda m: "[" + ", ".join(v.strip() for v in m.group(1).split(",")) + "]", text)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
    for n in MAZES:
        path = os.path.join(root, "assets", "scenes", "NeonMaze_Scene_%d.json" % n)
        with open(path, "w") as f:
            f.write(compact(json.dumps(scene(n), indent=1)) + "\n")
        print("wrote", path)


if __name__ == "__main__":
    main()
