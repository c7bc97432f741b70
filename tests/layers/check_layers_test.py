#!/usr/bin/env python3
"""Plants bad includes in a small copy of the layout and checks that the layer check names them."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check-layers.py")

# A clean tree: every allowed kind of edge once.
CLEAN = {
    "engine/core/Object.h": "#pragma once\n#include <vector>\n",
    "engine/core/detail/Pool.h": "#pragma once\n",
    "engine/input/Input.h": '#pragma once\n#include "engine/core/Object.h"\n',
    "engine/physics/PhysicsInternal.h": '#pragma once\n#include "engine/core/Object.h"\n',
    "engine/physics/Physics.cpp": '#include "PhysicsInternal.h"\n#include "engine/core/detail/Pool.h"\n',
    "engine/ui/Button.h": '#pragma once\n#include "engine/input/Input.h"\n#include "engine/core/Object.h"\n',
    "core/GameData.h": '#pragma once\n#include "engine/ui/Button.h"\n',
    "core/SaveInternal.h": "#pragma once\n",
    "core/GameData.cpp": '#include "core/GameData.h"\n#include "core/SaveInternal.h"\n',
    "characters/detail/Gait.h": "#pragma once\n",
    "characters/Player.cpp": '#include "characters/detail/Gait.h"\n#include "core/GameData.h"\n',
    "hud/Meter.cpp": '#include "characters/Player.h"\n#include "engine/physics/Physics.h"\n',
    "characters/Player.h": "#pragma once\n",
    "engine/physics/Physics.h": "#pragma once\n",
    "app/main.cpp": '#include "core/SaveInternal.h"\n',
    "net/Session.h": "#pragma once\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, "--root", root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class LayerCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_planted_include_fails_naming_file_and_line(self):
        cases = [
            # (file, planted text, what the failure line must say)
            ("engine/ui/Button.h", '\n#include "core/GameData.h"\n',
             'engine/ui/Button.h:5: includes "core/GameData.h" from core/'),
            ("engine/core/Object.h", '#include "../../app/main.cpp"\n',
             "engine/core/Object.h:3: includes \"../../app/main.cpp\" from app/"),
            # Angle brackets too, once the name is a file of the tree (<net/if.h> stays the system's).
            ("engine/input/Input.h", '#include <app/main.cpp>\n#include <net/if.h>\n',
             "engine/input/Input.h:3: includes <app/main.cpp> from app/"),
            ("engine/input/Input.h", '#include "engine/ui/Button.h"\n',
             "engine/input/Input.h:3: includes \"engine/ui/Button.h\": engine module 'input' may not include 'ui'"),
            ("engine/core/Object.h", '#include "engine/physics/Missing.h"\n',
             "engine module 'core' may not include 'physics'"),
            ("engine/widgets/Knob.h", '#include "engine/core/Object.h"\n',
             "engine module 'widgets' has no layer"),
            ("hud/Meter.cpp", '#include "core/SaveInternal.h"\n',
             'hud/Meter.cpp:3: includes "core/SaveInternal.h", a private file of core/'),
            ("hud/Meter.cpp", '#include "characters/detail/Gait.h"\n', "a private file of characters/"),
            ("core/GameData.cpp", '#include "engine/physics/PhysicsInternal.h"\n',
             "a private file of engine/physics/"),
        ]
        for rel, planted, expected in cases:
            with self.subTest(file=rel, planted=planted.strip()):
                files = dict(CLEAN)
                files[rel] = files.get(rel, "#pragma once\n") + planted
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)
                self.assertEqual(sum(1 for line in out.splitlines() if ": includes " in line
                                     or "has no layer" in line), 1, out)


if __name__ == "__main__":
    unittest.main()
