# SPDX-License-Identifier: Apache-2.0
"""`cmake --install` puts a working package under the prefix, where the interpreter finds it."""

import os
import subprocess
import sys

SCRIPT = """
import colorphrase, colorphrase.dask, numpy as np, sys
image = np.arange(4 * 5 * 3, dtype=np.uint8).reshape(4, 5, 3)
adj = colorphrase.Adjustment("Make dark reds a lot more vivid.", tone=[0, 0.2, 0, 0, 0, 0])
sys.stdout.write(colorphrase.__file__ + "\\n" + adj(image).tobytes().hex())
"""


def test_the_installed_package_works_from_the_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["COLORPHRASE_BUILD_DIR"], "--prefix",
                    str(prefix)], check=True, capture_output=True)
    site = prefix / os.environ["COLORPHRASE_PYTHON_INSTALL_DIR"]
    environment = {**os.environ, "PYTHONPATH": str(site)}
    shown = subprocess.run([sys.executable, "-c", SCRIPT], env=environment, cwd=tmp_path,
                           check=True, capture_output=True, text=True).stdout.splitlines()
    assert shown[0] == str(site / "colorphrase" / "__init__.py")

    import numpy as np

    import colorphrase

    image = np.arange(4 * 5 * 3, dtype=np.uint8).reshape(4, 5, 3)
    adj = colorphrase.Adjustment("Make dark reds a lot more vivid.", tone=[0, 0.2, 0, 0, 0, 0])
    assert shown[1] == adj(image).tobytes().hex()
