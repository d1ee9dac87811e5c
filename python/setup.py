# SPDX-License-Identifier: Apache-2.0
"""Builds the compiled module with the project's own CMake build, then packages it.

The module links the static core and the tools' pieces from the repository around this folder,
so ``pip install ./python --no-build-isolation`` builds in place (pip builds in the source tree)
with the interpreter that runs pip.
"""

import os
import re
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent


# The project's one version number, from its CMakeLists.txt.
VERSION = re.search(r"project\(colorphrase VERSION ([0-9.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)


class cmake_build(build_ext):
    def build_extension(self, extension):
        build_dir = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(
            ["cmake", "-S", str(ROOT), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Release",
             "-DBUILD_TESTING=OFF", "-DCOLORPHRASE_PYTHON=ON",
             f"-DPython_EXECUTABLE={sys.executable}"],
            check=True)
        jobs = str(min(os.cpu_count() or 1, 4))
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "colorphrase_python",
                        "-j", jobs], check=True)
        built = build_dir / "python" / "colorphrase" / (
            "_native" + sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(extension.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(version=VERSION,
      ext_modules=[Extension("colorphrase._native", sources=[])],
      cmdclass={"build_ext": cmake_build})
